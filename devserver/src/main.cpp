// Local stand-in for the community backend.
#include "DevServer.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

namespace {

// Writes to stderr and leaves the exit code to the caller: --help ends with 0, a bad command line
// with 2.
void usage()
{
    std::cerr << "usage: devserver --db PATH [--host 127.0.0.1] [--port 8790] [--project-id demo-vellix]\n"
                 "                 [--public-url http://127.0.0.1:8790] [--no-seed]\n";
}

} // namespace

// Exits with 0 after --help or a normal stop, 1 when the server cannot listen, fails or throws,
// and 2 when the command line is refused.
int main(int argc, char **argv)
{
    std::string db;
    std::string host = "127.0.0.1";
    int port = 8790;
    ServerSettings settings;
    std::string publicUrl;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the argument after the current option and moves i past it, so the loop does not
        // read the value as an option. It ends the process when the option is the last argument.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--db")
            db = value();
        else if (arg == "--host")
            host = value();
        else if (arg == "--port") {
            const auto text = value();
            try {
                port = std::stoi(text);
            } catch (const std::exception &) {
                // stoi throws on text without a leading number and on a number too large for int.
                // Both become -1, so "abc" gets the same message from the range check as 0 or
                // 70000.
                port = -1;
            }
            if (port <= 0 || port > 65535) {
                std::cerr << "devserver: bad port " << text << "\n";
                return 2;
            }
        } else if (arg == "--project-id")
            settings.projectId = value();
        else if (arg == "--public-url")
            publicUrl = value();
        else if (arg == "--no-seed")
            settings.seed = false;
        else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "devserver: unknown argument " << arg << "\n";
            usage();
            return 2;
        }
    }
    if (db.empty()) {
        usage();
        return 2;
    }
    // Tokens of a real project must never be accepted unsigned.
    if (settings.projectId.rfind("demo-", 0) != 0) {
        std::cerr
            << "devserver: the project id must start with \"demo-\" (identity emulator projects only)\n";
        return 2;
    }
    settings.publicBaseUrl = publicUrl.empty() ? "http://" + host + ":" + std::to_string(port) : publicUrl;

    // SIGINT/SIGTERM are taken by one thread that stops the server, so the
    // database is closed cleanly; every other thread inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // SIGUSR1 is in the set for the wake-up after run() returns; left unblocked, its default
    // action would end the process.
    sigaddset(&stopSignals, SIGUSR1);
    // Must come before any thread is started, because a thread takes its mask from the one that
    // creates it.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    try {
        DevServer server(db, settings);
        if (!server.bind(host, port)) {
            std::cerr << "devserver: cannot listen on " << host << ":" << port << "\n";
            return 1;
        }
        // The lambda holds a reference to server, so the thread has to be joined before server
        // goes out of scope.
        std::thread watcher([&server, stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            server.stop();
        });
        std::cerr << "[devserver] listening on http://" << host << ":" << port << " (project "
                  << settings.projectId << ", database " << db << ")" << std::endl;
        const bool ok = server.run();
        // Wake the watcher if the server ended by itself.
        pthread_kill(watcher.native_handle(), SIGUSR1);
        // If a signal ended the server, the watcher may already have returned; its handle stays
        // usable until this join.
        watcher.join();
        return ok ? 0 : 1;
    } catch (const std::exception &e) {
        std::cerr << "devserver: " << e.what() << "\n";
        return 1;
    }
}
