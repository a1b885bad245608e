#include "world/scripting/status_trigger_terms.h"

namespace status_triggers {

bool EvaluatePartyTrigger(const CStatusTriggerTerms& terms, int16_t id) {
    (void)terms;
    switch (id) {
        default: return false;
    }
}

}  // namespace status_triggers
