/*
 * Serializes every write to standard error and standard output under one mutex, and erases the
 * in-place status line before any other text so the two never mix. TerminalContext answers worker
 * questions in one of two ways: it asks on the terminal and repeats until it gets a valid answer,
 * or it gives the preset answer, with repeated unattended Yes answers capped. Progress calls feed
 * a Meter and redraw the status line at a throttled rate. Each question and each redraw first
 * polls Ctrl-C; once the stop flag is raised, every question is answered No.
 */
#include "cli/console.h"

#include <cctype>

#include "cli/output.h"
#include "platform/terminal.h"

namespace vx::cli {

namespace {

using terminal::Stream;

// Shortest gap between two status redraws, unless the redraw is forced.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// The speed and the time left show once bytes have been moving this long.
constexpr auto kLongRun = std::chrono::seconds(2);
// An unattended Yes is given this often in a row to the same question, then No.
constexpr int kAutoYesInARow = 3;

// Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so the two bytes of "é"
// count as 1. Every code point counts as one column, wide ones included.
std::size_t columns(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace

// --- Console ----------------------------------------------------------------------------------

Console::Console(bool quiet)
    : quiet_(quiet), status_(!quiet && terminal::is_terminal(Stream::error)) {}

void Console::message(const std::string& caption, const std::string& body,
                      const std::string& cause) {
    // Clearing and writing under one lock keeps another thread from redrawing the status line
    // between the erase and the message.
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    terminal::write(Stream::error, text::message(caption, body, cause));
}

void Console::notice(const std::string& caption, const std::string& body) {
    if (quiet_) return;
    message(caption, body);
}

void Console::prompt(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    terminal::write(Stream::error, text);
}

void Console::out(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
    terminal::write(Stream::output, text);
}

void Console::status(const std::string& line) {
    if (!status_) return;
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t n = columns(line);
    std::string text = "\r" + line;
    // No newline is written, so "\r" returns to the start of the same line. Spaces cover the tail
    // of a longer earlier line: after 30 columns, a 20-column line gets 10 spaces.
    if (shown_ > n) text += std::string(shown_ - n, ' ');
    terminal::write(Stream::error, text);
    shown_ = n;
}

void Console::clear_status() {
    std::lock_guard<std::mutex> lock(mutex_);
    clear_locked();
}

void Console::clear_locked() {
    if (shown_ == 0) return;
    // Blanks the line, then returns to column 0 so the next text starts there.
    terminal::write(Stream::error, "\r" + std::string(shown_, ' ') + "\r");
    shown_ = 0;
}

// --- TerminalContext --------------------------------------------------------------------------

TerminalContext::TerminalContext(Console& console, Preset answer)
    : console_(console),
      answer_(answer),
      // Questions are written to standard error: ask only when the user can see them there.
      interactive_(answer == Preset::none && terminal::is_terminal(Stream::input) &&
                   terminal::is_terminal(Stream::error)) {}

bool TerminalContext::poll_interrupt() {
    // The flag is raised only once, by the first poll that sees the interrupt.
    if (terminal::interrupted() && !stop_requested()) request_stop();
    return stop_requested();
}

Answer TerminalContext::ask(const Message& m) {
    poll_interrupt();
    // The low nibble selects the buttons and the next nibble the icon. For Yes/No/Cancel, only Yes
    // or No ever comes back.
    const std::uint32_t buttons = m.type & 0xF;
    if (buttons == mb::kYesNo || buttons == mb::kYesNoCancel) {
        return reply(m.caption, m.text, m.cause, false) == Reply::no ? Answer::no : Answer::yes;
    }
    if ((m.type & 0xF0) == mb::kIconInformation) {
        console_.notice(m.caption, m.text);
    } else {
        console_.message(m.caption, m.text, m.cause);
    }
    return Answer::ok;
}

YesToAll TerminalContext::ask_yes_to_all(const std::string& text, const std::string& caption) {
    poll_interrupt();
    switch (reply(caption, text, std::string(), true)) {
        case Reply::yes: return YesToAll::yes;
        case Reply::yes_to_all: return YesToAll::yes_to_all;
        case Reply::no: break;
    }
    return YesToAll::no;
}

TerminalContext::Reply TerminalContext::reply(const std::string& caption, const std::string& body,
                                              const std::string& cause, bool yes_to_all) {
    // Once Ctrl-C has been pressed every question is answered No, which is also the default.
    if (stop_requested()) return Reply::no;

    if (interactive_) {
        console_.prompt(text::question(caption, body, cause, yes_to_all));
        // An answer that is none of the choices is asked for again; an empty one is the default.
        for (;;) {
            std::optional<std::string> line = terminal::read_line(true);
            // When input ends, a line break keeps later output off the prompt's line, and the
            // answer is No.
            if (!line) console_.prompt("\n");
            // A Ctrl-C pressed during the read turns any typed answer into No.
            if (poll_interrupt() || !line) return Reply::no;
            const std::string a = lower(*line);
            if (a == "y" || a == "yes") return Reply::yes;
            if (yes_to_all && (a == "a" || a == "all" || a == "yes to all")) {
                return Reply::yes_to_all;
            }
            if (a.empty() || a == "n" || a == "no") return Reply::no;
            console_.prompt(text::choices(yes_to_all));
        }
    }

    Reply r = Reply::no;
    if (answer_ == Preset::yes) r = Reply::yes;
    if (answer_ == Preset::yes_to_all) r = yes_to_all ? Reply::yes_to_all : Reply::yes;
    if (r != Reply::no) {
        // The same question right after an unattended Yes is a retry: give it a few attempts,
        // then No, so that a file that cannot be deleted does not keep the run asking forever.
        auto_repeats_ = body == last_auto_ ? auto_repeats_ + 1 : 0;
        last_auto_ = body;
        if (auto_repeats_ >= kAutoYesInARow) r = Reply::no;
    } else {
        last_auto_.clear();
        auto_repeats_ = 0;
    }
    // Echoes the question with the chosen letter so the transcript shows what was answered.
    if (!console_.quiet()) {
        const char choice = r == Reply::yes ? 'y' : r == Reply::yes_to_all ? 'a' : 'n';
        console_.prompt(text::question(caption, body, cause, yes_to_all) + text::answered(choice));
    }
    return r;
}

void TerminalContext::show_text(const std::string& text) {
    text_ = text;
    draw(false);
}

void TerminalContext::show_position(int percent) {
    position_ = percent;
    // Reaching 100 forces a draw, so the throttle cannot drop the final state.
    draw(percent >= 100);
}

void TerminalContext::show_progress(const Progress& progress) {
    meter_.update(progress);
    draw(false);
}

void TerminalContext::draw(bool force) {
    poll_interrupt();
    if (!console_.shows_status()) return;
    const Clock::time_point now = Clock::now();
    // The first draw always passes, because drawn_ starts false.
    if (!force && drawn_ && now - last_draw_ < kRedraw) return;
    drawn_ = true;
    last_draw_ = now;
    const Meter::Reading r = meter_.read(position_, now);
    console_.status(text::status_line(r.percent, r.speed, text_, terminal::width()));
}

// --- Meter ------------------------------------------------------------------------------------

void Meter::update(const Progress& progress) {
    // Different totals, or fewer bytes done, mean a new piece of work, so the speed timing starts
    // afresh.
    if (progress.total != progress_.total || progress.done < progress_.done) moving_since_.reset();
    progress_ = progress;
}

Meter::Reading Meter::read(int position, Clock::time_point now) {
    Reading r;
    r.percent = position;
    const std::uint64_t total = progress_.total;
    // With no total, the percent is the run's own position and no speed is shown.
    if (total == 0) return r;
    // Clamping done to total keeps the percent at 100 or below and keeps total - d from wrapping.
    const std::uint64_t d = progress_.done < total ? progress_.done : total;
    r.percent = static_cast<int>(d * 100 / total);
    // Timing starts at the first read that sees bytes done, not at update.
    if (!moving_since_ && d > 0) {
        moving_since_ = now;
        moving_from_ = d;
    }
    // Requiring d > moving_from_ keeps the rate above zero for the division. Example: timing
    // starts at 1,000,000 bytes; four seconds later 9,000,000 of 25,000,000 are done, giving
    // 2,000,000 B/s and 16,000,000 / 2,000,000 = 8 s left.
    if (moving_since_ && now - *moving_since_ >= kLongRun && d > moving_from_) {
        const double seconds = std::chrono::duration<double>(now - *moving_since_).count();
        const double rate = static_cast<double>(d - moving_from_) / seconds;
        r.speed = text::speed(rate, static_cast<double>(total - d) / rate);
    }
    return r;
}

}  // namespace vx::cli
