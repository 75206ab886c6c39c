/*
 * Keeps a certificate authority and a server certificate in the state folder, running the openssl
 * program for whatever is absent. ensureCertificates is the entry point: it tests the files, has
 * makeCa and makeServer write under ".new" names, and renames each result into place. The CA comes
 * first, because the server certificate is signed with its key. Every openssl run goes through
 * runOpenssl, which blocks until the child ends and turns a failure into an exception, so a later
 * step can rely on the earlier one's output.
 */
#include "tls.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace demo {
namespace fs = std::filesystem;
namespace {

// An empty file counts as missing, and so does a directory of that name. The error_code overloads
// let an absent path answer false instead of throwing.
bool present(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec) && fs::file_size(p, ec) > 0;
}

// Runs "openssl" with the given arguments, without a shell, its output appended to the log.
void runOpenssl(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<std::string> all{"openssl"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of "all", so that vector must stay alive and unchanged until
    // the spawn has been made.
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The actions run in order in the child: stdout must already be the log when stderr is made a
    // copy of it.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);

    pid_t pid = 0;
    const int err = posix_spawnp(&pid, "openssl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (err != 0)
        throw std::runtime_error("cannot start openssl: " + std::string(std::strerror(err)));

    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then simply taken up
    // again; leaving early would leave the child unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw std::runtime_error("waiting for openssl failed");
    }
    // A child killed by a signal has no exit code, so WIFEXITED is tested first and that end also
    // counts as a failure.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("openssl " + args.front() + " failed, see " + log.string());
}

void makeCa(const fs::path& cert, const fs::path& key, const fs::path& log) {
    runOpenssl({"req", "-x509", "-new", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "3650",
                "-keyout", key.string(), "-out", cert.string(), "-subj",
                "/O=Demo Time Clock/CN=Demo Time Clock Local CA", "-addext",
                "basicConstraints=critical,CA:TRUE", "-addext",
                "keyUsage=critical,keyCertSign,cRLSign"},
               log);
}

void makeServer(const TlsFiles& out, const fs::path& caCert, const fs::path& caKey,
                const fs::path& dir, const fs::path& log) {
    const fs::path csr = dir / "server.csr";
    const fs::path ext = dir / "server.ext";
    {
        // The inner scope closes the stream, and so flushes the extensions to disk, before openssl
        // reads them.
        std::ofstream f(ext, std::ios::trunc);
        f << "basicConstraints=CA:FALSE\n"
             "keyUsage=critical,digitalSignature,keyEncipherment\n"
             "extendedKeyUsage=serverAuth\n"
             "subjectAltName=DNS:localhost,IP:127.0.0.1\n"
             "subjectKeyIdentifier=hash\n"
             "authorityKeyIdentifier=keyid,issuer\n";
        if (!f)
            throw std::runtime_error("cannot write " + ext.string());
    }
    runOpenssl({"req", "-new", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout",
                out.serverKey.string(), "-out", csr.string(), "-subj", "/CN=localhost"},
               log);
    runOpenssl({"x509", "-req", "-sha256", "-days", "825", "-in", csr.string(), "-CA",
                caCert.string(), "-CAkey", caKey.string(), "-CAcreateserial", "-CAserial",
                (dir / "ca.srl").string(), "-extfile", ext.string(), "-out",
                out.serverCert.string()},
               log);
    // The request and the extension file are only inputs to the signing, so a failed removal is
    // ignored.
    std::error_code ec;
    fs::remove(csr, ec);
    fs::remove(ext, ec);
}

// Both names lie in the state folder, so the rename replaces an existing target in one step.
// Either call throws std::filesystem::filesystem_error on failure.
void moveInto(const fs::path& from, const fs::path& to) {
    fs::rename(from, to);
    fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace

TlsFiles ensureCertificates(const fs::path& stateDir) {
    const TlsFiles files{stateDir / "ca.pem", stateDir / "ca.key", stateDir / "server.pem",
                         stateDir / "server.key"};
    const fs::path log = stateDir / "openssl.log";

    // New files are made under temporary names and moved in place only when complete, so an
    // interrupted first start never leaves a half-made pair behind.
    const bool haveCa = present(files.caCert) && present(files.caKey);
    if (!haveCa) {
        const fs::path cert = stateDir / "ca.pem.new", key = stateDir / "ca.key.new";
        makeCa(cert, key, log);
        moveInto(key, files.caKey);
        moveInto(cert, files.caCert);
    }
    // A new CA forces a new server certificate even when one is present, since the old one was
    // signed with the former key.
    if (!haveCa || !present(files.serverCert) || !present(files.serverKey)) {
        const TlsFiles fresh{files.caCert, files.caKey, stateDir / "server.pem.new",
                             stateDir / "server.key.new"};
        makeServer(fresh, files.caCert, files.caKey, stateDir, log);
        moveInto(fresh.serverKey, files.serverKey);
        moveInto(fresh.serverCert, files.serverCert);
    }
    return files;
}

} // namespace demo
