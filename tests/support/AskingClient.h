#pragma once
// A remote client of its own thread, on a plain socket, as another program
// on the instrument's PC would be: logs in, then asks one read every interval
// and takes its answer, and may send one press along the way. It keeps when
// each read was asked and how long its answer took, so that a caller can
// count the answers later than a few intervals in each part of a run.
// Used by the tests and the benchmarks, so it needs nothing but the system.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

class TAskingClient
{
public:
    using Steady = std::chrono::steady_clock;

    struct TAsk {
        Steady::time_point Asked;
        double LatencyMs;
    };

    // What it asks, set before Start().
    struct TPlan {
        int IntervalMs = 100;
        int Asks = -1; // -1: until Stop()
        std::string Request = "<ZEV,Get ZEV Status>";
        // The answer: up to its '>' when it ends with ',', else exactly this.
        std::string Answer = "<ZEV,Get ZEV Status,";
        int AnswerWithinMs = 5000; // later than this the client gives up (Failed)
        int PressAt = -1; // the ask that the press goes with, -1 none
        std::string Press, PressAnswer;
    };

    TAskingClient(unsigned short port, int intervalMs, int asks = -1) : FPort(port)
    {
        Plan.IntervalMs = intervalMs;
        Plan.Asks = asks;
    }
    ~TAskingClient()
    {
        Stop();
        if (FThread.joinable())
            FThread.join();
    }
    void Start() { FThread = std::thread([this] { Run(); }); }
    void Stop() { FStop = true; }
    void Join() { FThread.join(); }

    // The answers later than that many intervals, among the asks of [from, to).
    int LateAnswers(double intervals, Steady::time_point from = {}, Steady::time_point to = Steady::time_point::max()) const
    {
        int late = 0;
        for (const TAsk &a : Asks)
            if (a.Asked >= from && a.Asked < to && a.LatencyMs > intervals * Plan.IntervalMs)
                ++late;
        return late;
    }

    TPlan Plan;
    std::atomic<bool> LoggedIn{false}, Done{false};
    std::atomic<int> Answered{0};
    std::vector<TAsk> Asks; // every read, in order; read once Done
    Steady::time_point PressAnswered{};
    bool Failed = false;

private:
    void Run()
    {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(FPort);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        Failed = FSocket < 0 || ::connect(FSocket, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0
                 || !Send("UserName=Operator") || !Await("Operator has connected.", 5000);
        LoggedIn = true;
        for (int i = 0; (Plan.Asks < 0 || i < Plan.Asks) && !FStop && !Failed; ++i) {
            const auto asked = Steady::now();
            if (i == Plan.PressAt)
                Failed = !Send(Plan.Press);
            Failed = Failed || !Send(Plan.Request) || !Await(Plan.Answer, Plan.AnswerWithinMs);
            Asks.push_back({asked, std::chrono::duration<double, std::milli>(Steady::now() - asked).count()});
            ++Answered;
            std::this_thread::sleep_until(asked + std::chrono::milliseconds(Plan.IntervalMs));
        }
        if (!Failed && Plan.PressAt >= 0 && PressAnswered == Steady::time_point{})
            Failed = !Await("", 5000);
        ::close(FSocket);
        Done = true;
    }
    bool Send(const std::string &text)
    {
        return ::send(FSocket, text.data(), text.size(), MSG_NOSIGNAL) == ssize_t(text.size());
    }
    // Reads until the text has come (an empty text: the press's answer).
    bool Await(const std::string &text, int ms)
    {
        const auto until = Steady::now() + std::chrono::milliseconds(ms);
        const bool upToItsEnd = !text.empty() && text.back() == ',';
        for (;;) {
            Take();
            if (!text.empty()) {
                const size_t at = FGot.find(text);
                const size_t end = at == std::string::npos ? at
                                   : upToItsEnd            ? FGot.find('>', at)
                                                           : at + text.size() - 1;
                if (end != std::string::npos) {
                    FGot.erase(0, end + 1);
                    return true;
                }
            } else if (PressAnswered != Steady::time_point{}) {
                return true;
            }
            const int left = int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Steady::now()).count());
            if (left <= 0)
                return false;
            pollfd p{FSocket, POLLIN, 0};
            if (::poll(&p, 1, left) < 0)
                return false;
            char buffer[4096];
            const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0)
                FGot.append(buffer, size_t(n));
        }
    }
    // The press's answer, whenever it comes among the others.
    void Take()
    {
        if (Plan.PressAnswer.empty())
            return;
        const size_t at = FGot.find(Plan.PressAnswer);
        if (at != std::string::npos) {
            PressAnswered = Steady::now();
            FGot.erase(at, Plan.PressAnswer.size());
        }
    }

    unsigned short FPort;
    std::atomic<bool> FStop{false};
    int FSocket = -1;
    std::string FGot;
    std::thread FThread;
};
