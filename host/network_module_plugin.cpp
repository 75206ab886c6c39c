// The entry of the network module: the Qt plug-in whose instance makes the transport.
#include "network/curl_http_transport.h"
#include "network_module.h"

#include <QObject>

class CurlNetworkModule : public QObject, public NetworkModule {
    Q_OBJECT
    // network_module.json: the app's version, written by CMake.
    Q_PLUGIN_METADATA(IID QUELVAN_NETWORK_MODULE_IID FILE "network_module.json")
    Q_INTERFACES(NetworkModule)
public:
    HttpTransport* createTransport(QObject* parent, const ProxySettings& proxies) override {
        return new CurlHttpTransport({.proxies = proxies}, parent);
    }
};

#include "network_module_plugin.moc"
