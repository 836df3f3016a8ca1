#pragma once
// Temporary files of the programs' own writers, and what a writer killed half-way leaves of
// them. Each writer removes its own leftovers, recognised by its own naming pattern only, the
// next time it writes in that folder. Every writer's clean-up follows the one rule of
// remove_stale_files: a name of the writer's pattern, a regular file of this account, untouched
// for kStaleAfterSeconds and locked by nobody (a temporary that another process may be writing
// right now is never taken for a leftover).
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <functional>

namespace wf {

// Far longer than any write of the programs takes (a backup copy of a large database over a
// network share included); the file times of the temporary show its last write.
inline constexpr qint64 kStaleAfterSeconds = 30 * 60;

// The mark in the names of the writers' temporaries: "<name>.wftmp-" and six letters or digits
// (a workbook's is hidden, ".<name>.wftmp-..."). No program or user names a file so, which is
// what lets a clean-up tell the temporaries from a user's own files, such as "<name>.backup".
inline constexpr char kTemporaryMark[] = ".wftmp-";

// Removes the leftovers of one writer directly in folder: the files whose whole name matches
// pattern that are regular files (never links, folders or anything else), belong to the account
// this program runs under, and are stale: neither written nor changed in the last
// kStaleAfterSeconds, and locked by no other process. A database journal ("<name>-journal") is
// stale only while "<name>" is stale or gone: the journal of a copy in progress may be older
// than the copy's last write. Returns how many were removed.
int remove_stale_files(const QString& folder, const QRegularExpression& pattern);

// Replaces the whole content of path: the bytes go to a new temporary file beside it,
// "<name>.wftmp-" and six letters or digits (replacement_pattern), which is synced and renamed
// over path once it is complete, so the file is never seen half-written and a failure leaves the
// old one as it was.
// A link is followed to the file it names; the permissions of an existing file are kept. The
// stale temporaries of earlier writes to that file are removed first (once per file and
// process). False on failure (errno tells why); no temporary is left then.
bool replace_file_contents(const QString& path, const QByteArray& bytes);

// Why a write failed, for the user: a short Chinese cause for the errno that
// replace_file_contents left.
QString write_error_text(int error_number);

// The names of replace_file_contents' temporaries for a file of that name.
QRegularExpression replacement_pattern(const QString& file_name);

// Tests: the clock in seconds since the epoch that staleness is measured against; none restores
// the system clock.
void set_stale_file_clock(std::function<qint64()> now_seconds);

}  // namespace wf
