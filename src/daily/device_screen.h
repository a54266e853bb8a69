#pragma once
// One player on every device: a one-time code for another device, entering another device's code,
// and forgetting the player on this one. From the options screen (D).
void device_screen();
