// Stand-ins for the user's side in the front end's tests and benchmarks: a pseudo-terminal pair
// (the front end talks to the slave side as to a terminal; the master side sees every byte it
// sends and types keys) and a pipe (standard input without a terminal).
#pragma once

#include <string>

namespace host {

class PtyPair {
public:
    PtyPair() = default;
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool Open(int columns, int rows);
    int Master() const { return master_; }
    int Slave() const { return slave_; }
    // Sets the size and tells this process (SIGWINCH), as a terminal window would.
    void Resize(int columns, int rows);
    // What the front end sent: waits up to firstWaitMs for the first byte, then reads until the
    // line has been quiet for a moment.
    std::string Drain(int firstWaitMs = 1000);
    // Types bytes as the user would.
    void Type(const std::string& bytes);

private:
    int master_ = -1, slave_ = -1;
};

class PipePair {
public:
    PipePair();
    ~PipePair();
    PipePair(const PipePair&) = delete;
    PipePair& operator=(const PipePair&) = delete;
    int ReadEnd() const { return read_; }
    void Write(const std::string& bytes);
    void CloseWriteEnd();

private:
    int read_ = -1, write_ = -1;
};

}  // namespace host
