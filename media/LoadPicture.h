#pragma once
#include <string>

class TPictureBox;

// Loads a picture (kind chosen by the extension) into the box. On failure the box keeps what
// it showed and TMediaError is raised.
void LoadPicture(TPictureBox &box, const std::string &path);
