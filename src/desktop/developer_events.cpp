/*
 * Turns each page-process step into the fixed word that the event printer writes as "what".
 */
#include "desktop/developer_events.hpp"

namespace halvardine::desktop {

std::string_view stepName(PageProcessStep step) {
    switch (step) {
        case PageProcessStep::Reloaded:
            return "reloaded";
        case PageProcessStep::StoppedPageShown:
            return "stopped-page";
        case PageProcessStep::PromptShown:
            return "prompt-shown";
        case PageProcessStep::PromptHidden:
            return "prompt-hidden";
    }
    // A value outside the enumerators gets an empty name.
    return "";
}

}  // namespace halvardine::desktop
