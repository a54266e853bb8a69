#pragma once
// F12: the 800x600 picture saved as kelvaran-YYYYMMDD-HHMMSS.png in the pictures folder (or the
// home folder), and a line on stderr saying where.
void screenshot_save();
