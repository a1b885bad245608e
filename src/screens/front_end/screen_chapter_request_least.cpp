// The host's text-screen request in its least form: the packet that starts it on the clients
// comes with the chapter screen's session side.
#include "core/app/vastel_hollin.h"
#include "core/types/text_string.h"
#include "screens/front_end/screen_chapter.h"

bool CScreenChapter::RequestTextScreen(const CTextString& name) {
    if (name.IsEmpty()) return false;
    StartTextScreen(name);
    if (g_pVastelHollin != nullptr) g_pVastelHollin->SelectEngine(this);
    return true;
}
