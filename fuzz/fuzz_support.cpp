#include "fuzz_support.h"

#include "core/image_decoding.h"

#include <cstdio>
#include <cstdlib>
#include <QGuiApplication>
#include <unistd.h>

namespace {
// Where failures are reported: the stderr the process started with. tools/fuzz closes stderr
// once the targets are set up (-close_fd_mask=2), because image libraries write their
// complaints about broken pictures straight to it; libFuzzer and the sanitizers keep their own
// copy, and so do these reports.
int reportFd = 2;

// Qt's warnings about broken pictures and answers are expected by the thousand and would only
// slow the fuzzer down; a fatal message (a failed Qt assertion) still shows before the abort.
void quietMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type == QtFatalMsg)
        dprintf(reportFd, "%s\n", qPrintable(message));
}
} // namespace

void fuzzInit(int* argc, char*** argv) {
    if (const int copy = dup(2); copy >= 0)
        reportFd = copy;
    // Pictures are decoded by Qt's plug-ins, which the offscreen platform serves without a
    // display. A fixed hash seed keeps every run the same.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_HASH_SEED", "0");
    // libFuzzer's own options stay in argv; Qt ignores what it does not know.
    static QGuiApplication* app = new QGuiApplication(*argc, *argv);
    (void)app;
    // The app's limit on what one image reader may allocate.
    service_image::applyAllocationLimit();
    if (!qEnvironmentVariableIsSet("QUELVAN_FUZZ_VERBOSE"))
        qInstallMessageHandler(quietMessages);
}

QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

HttpResult fuzzAnswer(const uint8_t* data, size_t size) {
    const QByteArray input = fuzzBytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray first = newline < 0 ? input : input.left(newline);
    HttpResult result;
    if (newline >= 0)
        result.body = input.mid(newline + 1);
    const qsizetype space = first.indexOf(' ');
    const QByteArray status = space < 0 ? first : first.left(space);
    if (space >= 0)
        result.contentType = first.mid(space + 1);
    bool number = false;
    const int code = status.toInt(&number);
    if (number && !status.isEmpty() && status.front() >= '0' && status.front() <= '9') {
        result.outcome = HttpResult::Outcome::Answered;
        result.status = code;
    } else if (status == "-") {
        result.outcome = HttpResult::Outcome::TimedOut;
        result.error = QStringLiteral("time-out");
    } else {
        result.outcome = HttpResult::Outcome::Failed;
        result.error = QString::fromUtf8(first);
    }
    return result;
}

void fuzzFail(const char* file, int line, const char* what) {
    dprintf(reportFd, "%s:%d: property failed: %s\n", file, line, what);
    std::abort();
}
