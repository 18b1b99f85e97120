/*
 * Parses winview's command line into WinviewOptions. --timeout, --core-dir and --xram are read
 * directly. Any other flag is looked up in the Flags table, whose Form tells ParseValue how to
 * read the value into a WinviewAction, using SplitTarget and ParseNumber. Actions are kept in the
 * order given, and the single argument that is not a flag names the project.
 */
#include "tests/support/winview/Actions.h"

#include <string_view>

namespace {

// How the value of a flag reads.
enum class Form {
    None,           // --run
    Window,         // CLASS
    Control,        // CLASS.ID
    WindowNumber,   // CLASS=N
    ControlNumber,  // CLASS.ID=N
    ControlText,    // CLASS.ID=TEXT
    AnyControlText, // CLASS[.ID]=TEXT
    WindowSize,     // CLASS=WxH
    Number,         // N
    Text,           // DIR
};

struct FlagForm {
    std::string_view Flag;
    Form Shape;
};

// Looked up by exact flag text; each flag appears once, so the order of entries does not matter.
constexpr FlagForm Flags[] = {
    {"--open", Form::Window},
    {"--activate", Form::Window},
    {"--close", Form::Window},
    {"--cell", Form::WindowNumber},
    {"--scroll", Form::WindowNumber},
    {"--row", Form::ControlNumber},
    {"--select", Form::ControlNumber},
    {"--resize", Form::WindowSize},
    {"--menu", Form::AnyControlText},
    {"--dblclick", Form::Control},
    {"--click", Form::Control},
    {"--type", Form::ControlText},
    {"--key", Form::ControlText},
    {"--step", Form::Number},
    {"--run-to", Form::Number},
    {"--wait", Form::Number},
    {"--run", Form::None},
    {"--reset", Form::None},
    {"--dump", Form::None},
    {"--grab", Form::Text},
    {"--source", Form::Text},
    {"--line", Form::WindowNumber},
    {"--tree", Form::AnyControlText},
    {"--drag", Form::AnyControlText},
};

// The window is the text before the first '.', and the control is the rest. The window must be
// non-empty. Without a dot, the target passes only when no control is required or the control is
// optional. With a dot, a control must be wanted, non-empty and free of further dots. Example:
// "Main.List" passes a control form, "Main.a.b" and "Main." fail, and "Main" passes a window form.
bool SplitTarget(const std::string &target, WinviewAction &action, bool control, bool optionalControl) {
    const std::size_t dot = target.find('.');
    action.Window = target.substr(0, dot);
    if (dot != std::string::npos) action.Control = target.substr(dot + 1);
    if (action.Window.empty()) return false;
    if (dot == std::string::npos) return !control || optionalControl;
    return control && !action.Control.empty() && action.Control.find('.') == std::string::npos;
}

// Fills the action from the flag's value; false when it does not read as the flag's form.
bool ParseValue(Form shape, const std::string &value, WinviewAction &action) {
    // Only the first '=' splits the target from the rest, so a text may itself contain '='.
    const std::size_t equals = value.find('=');
    const std::string target = value.substr(0, equals);
    const std::string rest = equals == std::string::npos ? "" : value.substr(equals + 1);
    switch (shape) {
    case Form::None:
        return true;
    case Form::Window:
        return equals == std::string::npos && SplitTarget(value, action, false, false);
    case Form::Control:
        return equals == std::string::npos && SplitTarget(value, action, true, false);
    case Form::WindowNumber:
        return equals != std::string::npos && SplitTarget(target, action, false, false) &&
               ParseNumber(rest, action.Number);
    case Form::ControlNumber:
        return equals != std::string::npos && SplitTarget(target, action, true, false) &&
               ParseNumber(rest, action.Number);
    // ControlText accepts an empty text such as "CLASS.ID=", while AnyControlText below requires
    // one.
    case Form::ControlText:
        action.Text = rest;
        return equals != std::string::npos && SplitTarget(target, action, true, false);
    case Form::AnyControlText:
        action.Text = rest;
        return equals != std::string::npos && !rest.empty() && SplitTarget(target, action, true, true);
    case Form::WindowSize: {
        // The size is split at the first 'x' after the '='. Example: "Main=640x480" gives width
        // 640 and height 480; either side above 10000 is refused.
        const std::size_t x = rest.find('x');
        uint64_t width = 0, height = 0;
        if (equals == std::string::npos || x == std::string::npos ||
            !SplitTarget(target, action, false, false) || !ParseNumber(rest.substr(0, x), width) ||
            !ParseNumber(rest.substr(x + 1), height) || width > 10000 || height > 10000)
            return false;
        action.Width = static_cast<int>(width);
        action.Height = static_cast<int>(height);
        return true;
    }
    case Form::Number:
        return ParseNumber(value, action.Number);
    case Form::Text:
        action.Text = value;
        return !value.empty();
    }
    // Reached only for a Form value outside the enumerators handled above.
    return false;
}

} // namespace

// A "0x" or "0X" prefix with digits after it switches to base 16; "0x" alone is read as decimal
// and fails on 'x'. At most 12 digits are allowed, so a hex value stays below 16^12 = 2^48 and a
// decimal one below 10^12, and neither overflows. Example: "0x1F" gives 1*16+15 = 31.
bool ParseNumber(const std::string &text, uint64_t &value) {
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const std::string digits = hex ? text.substr(2) : text;
    if (digits.empty() || digits.size() > 12) return false;
    value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return false;
        value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
    }
    return true;
}

// Returns "" with the options filled in, or the first error message. --timeout is capped at 86400
// seconds. --xram needs A:B with A <= B <= 0x1000000, and a missing value reads as "" and fails
// with that message.
std::string ParseWinviewArguments(int argc, char **argv, WinviewOptions &options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--timeout") {
            uint64_t seconds = 0;
            if (!hasValue || !ParseNumber(argv[++i], seconds) || seconds > 86400)
                return "--timeout needs a number of seconds";
            options.TimeoutSeconds = static_cast<int>(seconds);
            continue;
        }
        if (arg == "--core-dir") {
            if (!hasValue) return "--core-dir needs a folder";
            options.CoreDir = argv[++i];
            continue;
        }
        if (arg == "--xram") {
            const std::string text = hasValue ? argv[++i] : "";
            const std::size_t colon = text.find(':');
            uint64_t first = 0, end = 0;
            if (colon == std::string::npos || !ParseNumber(text.substr(0, colon), first) ||
                !ParseNumber(text.substr(colon + 1), end) || first > end || end > 0x1000000)
                return "--xram needs A:B with A <= B <= 0x1000000";
            options.Xram = std::make_pair(static_cast<uint32_t>(first), static_cast<uint32_t>(end));
            continue;
        }
        const FlagForm *form = nullptr;
        for (const FlagForm &flag : Flags) {
            if (arg == flag.Flag) form = &flag;
        }
        if (form != nullptr) {
            WinviewAction action;
            action.Flag = arg;
            // Flags of Form::None take no value, so the next argument is read as a separate
            // argument.
            if (form->Shape != Form::None) {
                if (!hasValue) return arg + " needs a value";
                if (!ParseValue(form->Shape, argv[++i], action))
                    return "bad value '" + std::string(argv[i]) + "' of " + arg;
            }
            options.Actions.push_back(action);
        } else if (arg.size() > 1 && arg[0] == '-') {
            return "unknown option '" + arg + "'";
        } else if (options.Project.empty()) {
            options.Project = arg;
        } else {
            return "more than one project";
        }
    }
    if (options.Project.empty()) return "no project (usage: winview PROJECT.vexo [actions])";
    return "";
}
