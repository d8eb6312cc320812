/*
 * Looks up the shell's texts with gettext in a single text domain and reports the language of the
 * catalogue they come from. bindTranslations has to run before the lookups, because it sets the
 * folder and the encoding that they use for that domain. A failed lookup hands back the given
 * text, so callers need no error path.
 */
#include "desktop/translation.hpp"

#include <libintl.h>

#include <filesystem>
#include <system_error>

namespace halvardine::desktop {

const char* tr(const char* text) {
    return dgettext(kTextDomain, text);
}

std::string trWithName(const char* text, std::string_view name) {
    std::string result = tr(text);
    // Replaces only the first "%s", as plain text and not as a format, so a percent sign in the
    // name does no harm and a translation without the placeholder comes back unchanged.
    if (const std::size_t at = result.find("%s"); at != std::string::npos) {
        result.replace(at, 2, name);
    }
    return result;
}

std::string translationLanguage() {
    // The empty message id gives the header of the catalogue in use; with none, it is
    // returned as it is, empty.
    constexpr const char* kHeaderId = "";
    const std::string_view header = dgettext(kTextDomain, kHeaderId);
    constexpr std::string_view kField = "Language: ";
    for (std::size_t start = 0; start < header.size();) {
        std::size_t end = header.find('\n', start);
        if (end == std::string_view::npos) {
            end = header.size();
        }
        const std::string_view line = header.substr(start, end - start);
        if (line.starts_with(kField) && line.size() > kField.size()) {
            // gettext writes "de_DE"; a page's language tag is "de-DE".
            std::string tag(line.substr(kField.size()));
            for (char& c : tag) {
                if (c == '_') {
                    c = '-';
                }
            }
            return tag;
        }
        start = end + 1;
    }
    return "en";
}

void bindTranslations(std::string_view localeDirectory) {
    std::filesystem::path folder(localeDirectory);
    if (folder.is_relative()) {
        std::error_code error;
        const std::filesystem::path program =
            std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) {
            // With the program at /opt/app/bin/shell, the folder "../share/locale" becomes
            // /opt/app/share/locale. If the link cannot be read, the folder stays relative.
            folder = (program.parent_path() / folder).lexically_normal();
        }
    }
    bindtextdomain(kTextDomain, folder.c_str());
    bind_textdomain_codeset(kTextDomain, "UTF-8");
}

}  // namespace halvardine::desktop
