#pragma once
// The preview request: stencora asks a receiver, a program listening on the local socket named
// "tessivo 1.25", to preview a template file. No program of this system listens there.
//
// The conversation, one line of UTF-8 text each:
//   designer -> receiver   "0x440 1 <designer window id>"
//   receiver -> designer   "<receiver window id>"   (0 or no answer: no receiver)
//   designer -> receiver   "WM_SETTEXT <receiver window id> <template path>"
//   designer -> receiver   "0x440 2 0"
// The designer waits for nothing after its last line.
#include <QString>

namespace wf {

inline const QString kPreviewReceiverName = QStringLiteral("tessivo 1.25");

// Sends the request for the file at path; returns the receiver's answer, 0 when there is none.
quint64 request_preview(const QString& path, quint64 designer_window);

}  // namespace wf
