// SIGTERM and SIGINT as a readable descriptor: the handler writes a byte to
// a pipe that the event wait polls, so the run ends through the window's
// normal close instead of inside a signal handler.
#pragma once

class CSignalPipe {
public:
    // Installs the handlers; one instance per process.
    CSignalPipe();
    ~CSignalPipe();
    CSignalPipe(const CSignalPipe&) = delete;
    CSignalPipe& operator=(const CSignalPipe&) = delete;

    // Becomes readable when a signal arrived; -1 when the pipe could not be made.
    int GetReadFd() const { return m_fdRead; }
    // TRUE once a signal arrived; drains the pipe.
    bool TakeSignal();
    // TRUE when a signal is waiting, leaving it for TakeSignal.
    bool HasSignal() const;

private:
    int m_fdRead;
    int m_fdWrite;
};
