#pragma once

#include <string>
#include <string_view>

namespace halvardine::desktop {

// The gettext domain of the shell's own texts; its catalogues are <domain>.mo files.
inline constexpr const char* kTextDomain = "halvardine-desktop";

// The shell's own text in the user's language, or as given when no catalogue has it.
// Every text meant for translation is marked with tr() or trNoop(), the two keywords the
// template's extraction looks for.
const char* tr(const char* text);

// Marks a text for extraction where it is stored, not shown; tr() translates it later.
constexpr const char* trNoop(const char* text) {
    return text;
}

// The translated text with its "%s" replaced by the given name; the name goes into each
// language where its grammar wants it.
std::string trWithName(const char* text, std::string_view name);

// The language the shell's texts are shown in, as a language tag ("de", "fr"): the one of
// the catalogue in use, or "en" when none is.
std::string translationLanguage();

// Tells gettext where the catalogues are and that they are read as UTF-8. A relative
// folder is taken from the running program's own folder, so that an installed program
// finds the catalogues installed beside it under whatever prefix it was installed. Called
// once at start-up, before any text is translated.
void bindTranslations(std::string_view localeDirectory);

}  // namespace halvardine::desktop
