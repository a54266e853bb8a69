#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "shell/main_menu.h"
#include "shell/start_up.h"

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: kelvaran [/W]   (/W anywhere in the arguments opens a window instead of full screen)\n");
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("kelvaran 1.02\n");
            return 0;
        }
    }
    sys_set_arguments(argc, argv);
    start_up();
    main_menu();
    return 0;
}
