#pragma once
#include "core/ImportPlan.h"
#include <string>

class TDictionary;
class TPictureBox;
struct TShortString;

// Loads a picture (kind chosen by the extension) into the box. On failure the box keeps what
// it showed and TMediaError is raised.
void LoadPicture(TPictureBox &box, const std::string &path);
// The same, with the file named as `shownName` in the error's text.
void LoadPicture(TPictureBox &box, const std::string &path, const std::string &shownName);

// Gives the dictionary its own copy of the picture the user chose (of what a link points
// to) as the smallest free "N.bmp", shows it in the box and returns its name. `current` is the
// picture it replaces (empty: none): its file goes only once the copy has loaded, and its
// number is taken over. Choosing the current picture itself shows it again. A file that cannot
// be shown raises TMediaError saying why; the copy is then removed and `current` and the box
// stay as they were. A file that is no BMP goes through `convert` when one is given (the import's
// conversion) and is refused without it.
std::string AssignPicture(const TDictionary &dictionary, TPictureBox &box,
    const std::string &chosen, const TShortString &current, const TMediaStore &convert = {});
// The file dialogs' second filter, beside the BMP files: the pictures `convert` may take.
extern const char OtherPicturesFilter[];
