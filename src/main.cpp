// Process entry: the command line arrives already split, as UTF-8. The crash handler comes first,
// then the game's start-up, which ends the process itself.
#include <cstring>
#include <string>
#include <unistd.h>

#include "app/game_main.h"
#include "core/types/text_string.h"
#include "core/files/user_folders.h"
#include "core/files/wide_path.h"
#include "platform/crash_handler.h"
#include "platform/message_box.h"
#include "platform/user_environment.h"

namespace {

// The crash folder lives under the documents folder in the fixed title folder; the message to the
// user is shown by a fresh copy of this program, and only where there is a display.
void InstallCrashHandlerForProcess() {
    std::u16string documents;
    if (!platform::GetDocumentsFolder(documents)) return;
    std::string folder = Utf16ToUtf8(documents.c_str()).c_str();
    folder += "/";
    folder += Utf16ToUtf8(GetTitleFolderName()).c_str();
    char self[4096];
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const bool prompt = length > 0 && platform::DisplayExists();
    if (length > 0) self[length] = '\0';
    platform::InstallCrashHandler(folder.c_str(), prompt ? self : nullptr);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], platform::kCrashReportSwitch) == 0) return platform::ShowCrashReport(argc, argv);
    InstallCrashHandlerForProcess();
    return GameMain(argc, argv);
}
