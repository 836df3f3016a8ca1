/*
 * Runs the designer's side of the header's line protocol, blocking. Any failure before a positive
 * answer arrives yields 0. Failures of the last two sends are ignored, and the answer is still
 * returned.
 */
#include "designer/preview_request.h"

#include <QLocalSocket>

namespace wf {

namespace {
constexpr int kConnectMs = 1000;
constexpr int kAnswerMs = 3000;

bool send_line(QLocalSocket& socket, const QString& line)
{
    const QByteArray bytes = (line + u'\n').toUtf8();
    // A short write, or bytes not leaving within kConnectMs, both count as failure.
    return socket.write(bytes) == bytes.size() && socket.waitForBytesWritten(kConnectMs);
}
}  // namespace

quint64 request_preview(const QString& path, quint64 designer_window)
{
    QLocalSocket socket;
    socket.connectToServer(kPreviewReceiverName);
    if (!socket.waitForConnected(kConnectMs)) return 0;
    if (!send_line(socket, QStringLiteral("0x440 1 %1").arg(designer_window))) return 0;
    // Each wait restarts the 3 s limit, so an answer arriving in pieces may take longer in all.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(kAnswerMs)) return 0;
    bool ok = false;
    const quint64 answer = QString::fromUtf8(socket.readLine()).trimmed().toULongLong(&ok);
    if (!ok || answer == 0) return 0;
    send_line(socket, QStringLiteral("WM_SETTEXT %1 %2").arg(answer).arg(path));
    send_line(socket, QStringLiteral("0x440 2 0"));
    socket.disconnectFromServer();
    return answer;
}

}  // namespace wf
