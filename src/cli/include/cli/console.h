#pragma once
// What a run sees of the terminal: messages on standard error, one status line redrawn in place,
// questions answered on the terminal or in advance, and the stop flag raised by Ctrl-C.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "cli/options.h"
#include "worker/context.h"

namespace vx::cli {

// The terminal's streams, shared by the program's threads.
class Console {
public:
    explicit Console(bool quiet);

    bool quiet() const { return quiet_; }
    // A status line is drawn only on a terminal, and not with --quiet.
    bool shows_status() const { return status_; }

    // A warning or an error: always shown, with its cause (when known) on a line of its own.
    void message(const std::string& caption, const std::string& body,
                 const std::string& cause = std::string());
    // A notice: not shown with --quiet.
    void notice(const std::string& caption, const std::string& body);
    // Text written as it is to standard error (prompts, answers), after the status line is gone.
    void prompt(const std::string& text);
    // Standard output (help, version, reports).
    void out(const std::string& text);

    void status(const std::string& line);
    void clear_status();

private:
    void clear_locked();

    std::mutex mutex_;
    const bool quiet_;
    const bool status_;
    std::size_t shown_ = 0;  // columns of the status line on screen; 0 when there is none
};

// The share done, the speed and the time left, from a run's numbers as they come in. The speed
// shows once bytes have been moving for two seconds; a new piece of work (other totals, or fewer
// bytes done) starts it afresh.
class Meter {
public:
    using Clock = std::chrono::steady_clock;
    struct Reading {
        int percent = 0;    // of the bytes, when a total is known; otherwise the run's position
        std::string speed;  // "12.3 MB/s, 0:42 left", or empty
    };

    void update(const Progress& progress);
    Reading read(int position, Clock::time_point now);

private:
    Progress progress_;
    // The first moment bytes were seen moving, and how many were done then.
    std::optional<Clock::time_point> moving_since_;
    std::uint64_t moving_from_ = 0;
};

class TerminalContext : public WorkerContext {
public:
    TerminalContext(Console& console, Preset answer);

    Answer ask(const Message& message) override;
    YesToAll ask_yes_to_all(const std::string& text, const std::string& caption) override;

    // Raises the stop flag when Ctrl-C has been pressed; true when it is raised.
    bool poll_interrupt();

protected:
    void show_text(const std::string& text) override;
    void show_position(int percent) override;
    // The bytes done of all: the status line then shows their share, the speed and the time left.
    void show_progress(const Progress& progress) override;

private:
    enum class Reply { yes, yes_to_all, no };
    Reply reply(const std::string& caption, const std::string& text, const std::string& cause,
                bool yes_to_all);
    void draw(bool force);

    Console& console_;
    const Preset answer_;
    const bool interactive_;

    // Unattended answers: the last question answered Yes and how often in a row, so that a
    // "Try again?" never loops.
    std::string last_auto_;
    int auto_repeats_ = 0;

    using Clock = std::chrono::steady_clock;
    std::string text_;
    int position_ = 0;
    Meter meter_;
    Clock::time_point last_draw_{};
    bool drawn_ = false;
};

}  // namespace vx::cli
