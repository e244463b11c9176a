// The writers of the configuration service: line surgery on the user's file. A writer never
// replaces a file it cannot read, never saves a change that would make a valid file invalid, and
// reports a failed write instead of pretending it succeeded.
#include "Platform/files/AtomicFile.h"
#include "Platform/files/FileSystem.h"
#include "Platform/files/Paths.h"
#include "Vorn/config/AppConfig.h"
#include "Vorn/base/Log.h"
#include "VornCore/config/ConfigEdits.h"
#include "VornCore/text/UnicodeText.h"
#include "VornCore/config/TOMLString.h"

namespace vorn {

// Logs the refusal and hands the same sentence back as the error, so a caller of a writer has the
// reason without logging it again. For a panel the text begins "config: panel NAME not saved".
AppConfig::Saved AppConfig::notSaved(const std::string& what, const std::string& why) {
    std::string message = "config: " + what + " not saved \u2014 " + why;
    Log::warn(message);
    return unexpected(message);
}

// Reads the file afresh for each edit instead of starting from seenText_, so changes the user
// saved within the reload delay are carried into the edit.
Result<std::string, std::string> AppConfig::textForEdit(Fallback fallback) const {
    auto text = readWholeFile(url_, kLargestFile);
    if (text) {
        if (!UnicodeText::isValidUtf8(*text)) return unexpected(url_ + " is not valid UTF-8");
        return *text;
    }
    // The existence test comes after the failed read: it separates a file that is there but
    // unreadable, which must not be overwritten by a fallback, from one that is missing and may be
    // created.
    if (Paths::exists(url_) || fallback == Fallback::none) return unexpected("cannot read " + url_ + " (" + text.error() + ")");
    if (lastGoodText_) return *lastGoodText_;
    return fallback == Fallback::lastGoodThenTemplate ? templateText() : std::string();
}

AppConfig::Saved AppConfig::commit(const std::string& what, const std::string& before, const std::string& after) {
    // One environment serves both checks, so the texts before and after the edit are judged
    // against the same host and displays.
    ConfigEnv environment = env();
    auto resolved = VornConfig::resolve(after, environment);
    // Refuses only when the edit itself breaks the file. If the text before it did not resolve
    // either, the edit is still written, so a mistake elsewhere in the file does not block the
    // writers.
    if (!resolved && VornConfig::resolve(before, environment)) {
        return notSaved(what, "the file would no longer read (" + resolved.error().description() + ")");
    }
    AtomicWriteOptions options;
    options.keepExistingMode = true;
    options.createParents = 0755;
    // A configuration kept elsewhere and linked here (with the user's dotfiles) stays linked.
    auto written = writeFileAtomically(FileSystem::followLinks(url_), after, options);
    if (!written) return notSaved(what, written.error());
    // The write wakes the file watches; the reload that follows finds this same text in seenText_
    // and returns early, which keeps a writer's own change from being handled as the user's.
    seenText_ = after;
    // When the saved text does not resolve, the last good text and the configuration in force stay
    // as they were.
    if (resolved) {
        lastGoodText_ = after;
        effective_ = std::move(*resolved);
    }
    return {};
}

AppConfig::Saved AppConfig::set(const std::string& section, const std::string& key, const std::string& raw) {
    std::string what = "[" + section + "] " + key;
    // The value must stay on its one line.
    for (char c : raw) {
        // The cast keeps the bytes of UTF-8 characters, 0x80 and above, from comparing as negative
        // and being refused where char is signed. Tab passes; a line feed (0x0a) does not.
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) {
            return notSaved(what, "the value holds a control character");
        }
    }
    auto text = textForEdit(Fallback::lastGoodThenTemplate);
    if (!text) return notSaved(what, text.error());
    return commit(what, *text, ConfigEdits::setKey(*text, section, key, raw));
}

AppConfig::Saved AppConfig::setString(const std::string& section, const std::string& key, const std::string& value) {
    auto raw = TOMLString::quoted(value);
    if (!raw) return notSaved("[" + section + "] " + key, "the value " + raw.error());
    return set(section, key, *raw);
}

AppConfig::Saved AppConfig::setStringArray(const std::string& section, const std::string& key,
                                           const std::vector<std::string>& values) {
    std::string raw = "[";
    for (const auto& v : values) {
        auto q = TOMLString::quoted(v);
        if (!q) return notSaved("[" + section + "] " + key, "a value " + q.error());
        // Before the first element raw is just "[", size 1, so no comma is put in; two values give
        // [a, b] in their quoted forms, and an empty list gives [].
        raw += (raw.size() > 1 ? ", " : "") + *q;
    }
    return set(section, key, raw + "]");
}

AppConfig::Saved AppConfig::appendPanel(const std::string& name, const std::string& url) {
    std::string what = "panel " + name;
    auto qName = TOMLString::quoted(name);
    auto qUrl = TOMLString::quoted(url);
    if (!qName) return notSaved(what, "the name " + qName.error());
    if (!qUrl) return notSaved(what, "the address " + qUrl.error());
    // With neither a file nor a last good text, the panel goes into an otherwise empty file, not
    // into the default text as with set().
    auto text = textForEdit(Fallback::lastGoodThenEmpty);
    if (!text) return notSaved(what, text.error());
    auto saved = commit(what, *text, ConfigEdits::appendPanel(*text, *qName, *qUrl));
    if (saved) Log::info("config: panel " + name + " added");
    return saved;
}

AppConfig::Saved AppConfig::setRule(const std::string& bundle, const std::string& action) {
    std::string what = "rule " + bundle;
    auto qBundle = TOMLString::quoted(bundle);
    auto qAction = TOMLString::quoted(action);
    if (!qBundle) return notSaved(what, "the bundle " + qBundle.error());
    if (!qAction) return notSaved(what, "the action " + qAction.error());
    auto text = textForEdit(Fallback::lastGoodThenTemplate);
    if (!text) return notSaved(what, text.error());
    auto saved = commit(what, *text, ConfigEdits::setRule(*text, bundle, *qBundle, *qAction));
    if (saved) Log::info("config: rule " + bundle + " \u2192 " + action);
    return saved;
}

AppConfig::Saved AppConfig::removePanel(const std::string& name) {
    std::string what = "panel " + name;
    // Removing needs the real file: with no fallback, a missing one is refused instead of being
    // created just to take a panel out.
    auto text = textForEdit(Fallback::none);
    if (!text) return notSaved(what, text.error());
    auto saved = commit(what, *text, ConfigEdits::removeBlocks(*text, "[[panel]]", "name", name));
    if (saved) Log::info("config: panel " + name + " removed");
    return saved;
}

}  // namespace vorn
