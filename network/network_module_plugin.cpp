// The entry of the network module: the Qt plug-in whose instance makes the transport.
#include "core/network_module.h"
#include "qt_http_transport.h"

#include <QObject>

class QtNetworkModule : public QObject, public NetworkModule {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUELVAN_NETWORK_MODULE_IID)
    Q_INTERFACES(NetworkModule)
public:
    HttpTransport* createTransport(QObject* parent) override { return new QtHttpTransport(parent); }
};

#include "network_module_plugin.moc"
