#pragma once
// Temporary files of the programs' own writers, and what a writer killed half-way leaves of
// them. Each writer removes its own leftovers, recognised by its own naming pattern only, the
// next time it writes in that folder. A temporary that another process may be writing right
// now is never taken for a leftover: it must be untouched for kStaleAfterSeconds and locked by
// nobody.
#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <functional>

namespace wf {

// Far longer than any write of the programs takes (a backup copy of a large database over a
// network share included); the file times of the temporary show its last write.
inline constexpr qint64 kStaleAfterSeconds = 30 * 60;

// Removes the regular files (never links, folders or anything else) directly in folder whose
// whole name matches pattern and that are stale: neither written nor changed in the last
// kStaleAfterSeconds, and locked by no other process. A database journal ("<name>-journal") is
// stale only while "<name>" is stale or gone: the journal of a copy in progress may be older
// than the copy's last write. `is_own`, when given, is asked last about each file that would go:
// a writer whose names alone do not tell its temporaries from a user's file looks at the file
// itself. Returns how many were removed.
int remove_stale_files(const QString& folder, const QRegularExpression& pattern,
                       const std::function<bool(const QString& path)>& is_own = {});

// Replaces the whole content of path: the bytes go to a new temporary file beside it,
// "<name>.wftmp-" and six letters or digits, which is synced and renamed over path once it is
// complete, so the file is never seen half-written and a failure leaves the old one as it was.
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
