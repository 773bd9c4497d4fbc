/*
 * Turns the argument list after the program name into a Parsed: the command, its options and its
 * paths, or the first usage problem as error text. parse first moves the command ahead of any
 * options written before it. Parser::run then reads the command, walks the rest once, hands each
 * option to option() and collects the other arguments as paths. Last, check() applies the rules
 * that need the whole line. Parser keeps only a reference to the vector it reads, and its index i_
 * is shared with value(), which consumes an option's argument.
 */
#include "cli/options.h"

#include "cli/output.h"

namespace vx::cli {

namespace {

// A lone "-" is not an option, so it is taken as a path.
bool is_option(const std::string& a) { return a.size() > 1 && a[0] == '-'; }

Command command_of(const std::string& name) {
    if (name == "crypt") return Command::crypt;
    if (name == "decrypt") return Command::decrypt;
    if (name == "list") return Command::list;
    if (name == "verify") return Command::verify;
    return Command::none;
}

// Options before the command are taken as if they stood after it ("vx --quiet crypt ..."): the
// command moves to the front. An option that takes a value keeps it.
std::vector<std::string> command_first(const std::vector<std::string>& args) {
    std::size_t i = 0;
    while (i < args.size() && is_option(args[i]) && args[i] != "--") {
        if (args[i] == "--help" || args[i] == "-h" || args[i] == "--version") return args;
        // Only the spaced forms take the next argument as their value; "--key-file=FILE" is one
        // argument.
        i += (args[i] == "--key-file" || args[i] == "-o") ? 2 : 1;
    }
    // Left unchanged when the command already comes first, when nothing but options is given, or
    // when "--" ends the leading options; Parser then reports any problem.
    if (i == 0 || i >= args.size() || is_option(args[i])) return args;
    // Example: "--quiet --key-file k crypt a" steps i from 0 to 1, then over the key file and its
    // value to 3, and becomes "crypt --quiet --key-file k a".
    std::vector<std::string> moved{args[i]};
    moved.insert(moved.end(), args.begin(), args.begin() + static_cast<std::ptrdiff_t>(i));
    moved.insert(moved.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
    return moved;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : args_(args) {}

    Parsed run() {
        Parsed p;
        Options& o = p.options;
        if (args_.empty()) return fail(p, text::no_command());
        const std::string& first = args_[0];
        if (first == "--help" || first == "-h") {
            o.help = true;
            return p;
        }
        if (first == "--version") {
            o.version = true;
            return p;
        }
        if (is_option(first)) return fail(p, text::unknown_option(first));
        o.command = command_of(first);
        if (o.command == Command::none) return fail(p, text::unknown_command(first));

        // After "--" every argument is a path, even one starting with '-'.
        bool options_end = false;
        for (i_ = 1; i_ < args_.size(); ++i_) {
            const std::string& a = args_[i_];
            if (options_end || !is_option(a)) {
                o.paths.push_back(a);
            } else if (a == "--") {
                options_end = true;
            } else if (!option(o, a, p.error)) {
                return p;
            }
        }
        // With --help the command's help is wanted, so the path and conflict rules are skipped:
        // "vx crypt --help" succeeds without a PATH.
        if (o.help) return p;
        return check(p);
    }

private:
    static Parsed& fail(Parsed& p, const std::string& error) {
        p.error = error;
        return p;
    }

    // takes(c, true, false) admits an option for crypt only; list and verify take neither, so '-o'
    // there ends as an unknown option.
    bool takes(Command c, bool crypt, bool decrypt) const {
        return (c == Command::crypt && crypt) || (c == Command::decrypt && decrypt);
    }

    bool value(const std::string& name, std::optional<std::string>& into, std::string& error) {
        if (into) {
            error = text::given_twice(name);
            return false;
        }
        if (i_ + 1 >= args_.size()) {
            error = text::missing_value(name);
            return false;
        }
        // Advancing i_ here makes the loop in run skip the consumed value; whatever comes next is
        // taken, even an argument starting with '-'.
        into = args_[++i_];
        return true;
    }

    bool answer(Options& o, Preset a, const std::string& name, std::string& error) {
        // Repeating the same answer is accepted; a different one is refused, naming the one given
        // first.
        if (o.answer != Preset::none && o.answer != a) {
            error = text::conflicting(answer_name_, name);
            return false;
        }
        o.answer = a;
        answer_name_ = name;
        return true;
    }

    bool option(Options& o, const std::string& a, std::string& error) {
        const Command c = o.command;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--key-file") {
            return value(a, o.key_file, error);
        } else if (a.rfind("--key-file=", 0) == 0) {
            if (o.key_file) {
                error = text::given_twice("--key-file");
                return false;
            }
            // 11 is the length of "--key-file="; an empty value passes here and is refused by
            // check.
            o.key_file = a.substr(11);
        } else if (a == "-o" && takes(c, true, true)) {
            return value(a, o.output, error);
        } else if (a == "--zip" && takes(c, true, false)) {
            o.zip = true;
        } else if (a == "--delete-sources" && takes(c, true, false)) {
            o.delete_sources = true;
        } else if (a == "--email" && takes(c, true, false)) {
            o.email = true;
        } else if (a == "--delete-container" && takes(c, false, true)) {
            o.delete_container = true;
        } else if (a == "--yes" && takes(c, true, true)) {
            return answer(o, Preset::yes, a, error);
        } else if (a == "--yes-to-all" && takes(c, true, true)) {
            return answer(o, Preset::yes_to_all, a, error);
        } else if (a == "--no" && takes(c, true, true)) {
            return answer(o, Preset::no, a, error);
        } else {
            error = text::unknown_option(a);
            return false;
        }
        return true;
    }

    Parsed& check(Parsed& p) {
        const Options& o = p.options;
        if (o.delete_sources && o.email) {
            return fail(p, text::conflicting("--delete-sources", "--email"));
        }
        if (o.command == Command::crypt && o.paths.empty()) return fail(p, text::no_paths());
        if (o.command != Command::crypt && o.paths.size() != 1) {
            return fail(p, text::one_container());
        }
        for (const auto& path : o.paths) {
            if (path.empty()) return fail(p, text::empty_path());
        }
        // An empty value given through a spaced option, such as -o "", is reported as a missing
        // value.
        if (o.output && o.output->empty()) return fail(p, text::missing_value("-o"));
        if (o.key_file && o.key_file->empty()) return fail(p, text::missing_value("--key-file"));
        return p;
    }

    const std::vector<std::string>& args_;
    std::size_t i_ = 0;
    std::string answer_name_;
};

}  // namespace

Parsed parse(const std::vector<std::string>& args) {
    // 'ordered' must outlive the Parser, which holds only a reference to it.
    const std::vector<std::string> ordered = command_first(args);
    return Parser(ordered).run();
}

}  // namespace vx::cli
