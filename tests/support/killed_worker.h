#pragma once
// A second process of a test program that the test ends with kill -9 at a moment of its choosing,
// and then knows exactly how far it had got. The worker (this program started again with its
// own arguments) writes one line per step it passes to its standard output with say(), unbuffered,
// and may wait with hear() until the test lets it go on with go(). The test waits for a step
// with wait_for(), and kill_now() stops the worker (SIGSTOP), reads every line it wrote before it
// stopped, and only then kills it (SIGKILL): a stopped process runs no further, so the files it
// leaves are those of the moment it stopped, and lines() names the last step it passed.
//     test::KilledWorker w(program, {"--worker", ...});
//     w.wait_for("ready", 10000);
//     w.go();
//     ... a random delay ...
//     w.kill_now();
//     if (w.passed("begun") && !w.passed("committed")) ...
#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <QStringList>

#include <csignal>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace wf::test {

class KilledWorker {
public:
    // Starts program with args; its standard output comes to this object, its errors go where
    // this program's go.
    KilledWorker(const QString& program, const QStringList& args)
    {
        int out[2], in[2];
        if (::pipe(out) != 0)
            return;
        if (::pipe(in) != 0) {
            ::close(out[0]);
            ::close(out[1]);
            return;
        }
        std::vector<QByteArray> storage{program.toLocal8Bit()};
        for (const QString& a : args)
            storage.push_back(a.toLocal8Bit());
        std::vector<char*> argv;
        for (QByteArray& a : storage)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::dup2(in[0], STDIN_FILENO);
            for (int fd : {out[0], out[1], in[0], in[1]})
                ::close(fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        ::close(in[0]);
        out_ = out[0];
        in_ = in[1];
        ::fcntl(out_, F_SETFL, ::fcntl(out_, F_GETFL) | O_NONBLOCK);
    }
    ~KilledWorker()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0)
            ::close(out_);
        if (in_ >= 0)
            ::close(in_);
    }
    KilledWorker(const KilledWorker&) = delete;
    KilledWorker& operator=(const KilledWorker&) = delete;

    bool started() const { return pid_ > 0 && out_ >= 0; }

    // In the worker: one step passed, as one line written at once (no buffer the kill could lose).
    static void say(const char* step)
    {
        const QByteArray line = QByteArray(step) + '\n';
        (void)!::write(STDOUT_FILENO, line.constData(), size_t(line.size()));
    }

    // In the worker: waits until the test calls go() (or ends).
    static void hear()
    {
        char c = 0;
        (void)!::read(STDIN_FILENO, &c, 1);
    }
    // Lets the worker go on from hear().
    void go()
    {
        if (in_ >= 0)
            (void)!::write(in_, "g", 1);
    }

    // Reads what the worker wrote until it has passed step, has ended, or timeout_ms went by.
    bool wait_for(const char* step, int timeout_ms)
    {
        QElapsedTimer clock;
        clock.start();
        while (!passed(step)) {
            const qint64 left = timeout_ms - clock.elapsed();
            if (left <= 0 || !read_some(int(left)))
                return passed(step);
        }
        return true;
    }

    // Waits ms while reading what the worker writes.
    void pause(int ms)
    {
        QElapsedTimer clock;
        clock.start();
        for (qint64 left = ms; left > 0; left = ms - clock.elapsed())
            if (!read_some(int(left)) && closed_)
                ::usleep(useconds_t(left * 1000));
    }

    // Stops the worker where it is, reads all it wrote, then kills it. True when it was still
    // running (false: it had ended by itself before).
    bool kill_now()
    {
        if (!started() || ended_)
            return false;
        ::kill(pid_, SIGSTOP);
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, WUNTRACED);
        const bool stopped = r == pid_ && WIFSTOPPED(status);
        while (read_some(0)) {
        }
        ::kill(pid_, SIGKILL);
        if (stopped || r != pid_)
            ::waitpid(pid_, &status, 0);
        ended_ = true;
        return stopped;
    }

    // Waits for the worker to end by itself; false when it did not within timeout_ms (it is then
    // killed).
    bool finish(int timeout_ms)
    {
        if (!started() || ended_)
            return ended_;
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                while (read_some(0)) {
                }
                ended_ = true;
                return true;
            }
            if (clock.elapsed() > timeout_ms) {
                kill_now();
                return false;
            }
            read_some(10);
        }
    }

    // The lines the worker wrote, in order; whether it passed a step, and the index of the last
    // time it did (-1 when never).
    const QList<QByteArray>& lines() const { return lines_; }
    bool passed(const char* step) const { return last(step) >= 0; }
    int last(const char* step) const
    {
        for (int i = int(lines_.size()) - 1; i >= 0; --i)
            if (lines_[i] == step)
                return i;
        return -1;
    }

private:
    // Reads what is there, waiting up to timeout_ms for something; false when nothing came
    // (or the worker closed its output).
    bool read_some(int timeout_ms)
    {
        if (out_ < 0)
            return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return false;
        char buffer[4096];
        const ssize_t n = ::read(out_, buffer, sizeof buffer);
        if (n <= 0) {
            closed_ = n == 0;
            return false;
        }
        pending_.append(buffer, n);
        for (qsizetype nl; (nl = pending_.indexOf('\n')) >= 0;) {
            lines_.append(pending_.left(nl));
            pending_.remove(0, nl + 1);
        }
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    int in_ = -1;
    bool ended_ = false;
    bool closed_ = false;  // the worker's output is at its end
    QByteArray pending_;
    QList<QByteArray> lines_;
};

}  // namespace wf::test
