// timed PROGRAM [ARGUMENT...]: runs the program and then says on standard error how long it took,
// from before its start to after its end, in microseconds: "microseconds=N". Exits with the
// program's status. The benchmark's guest has no finer clock than centiseconds in its shell.
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: timed PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) return 1;
    const auto took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "microseconds=%lld\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
