#include "media/FontFallbacks.h"
#include <QFont>
#include <QStringList>

void InstallFontFallbacks()
{
    // Qt tries a family's substitutes, in order, only when the family itself is not installed.
    // The first of each list is the face the Debian package depends on.
    const QStringList informal { "Comic Neue", "Comic Relief", "Comic Neue Angular" };
    const QStringList sans { "Liberation Sans", "Arimo", "Nimbus Sans", "DejaVu Sans" };
    const QStringList mono { "Liberation Mono", "Cousine", "Nimbus Mono PS", "DejaVu Sans Mono" };
    QFont::insertSubstitutions("Comic Sans MS", informal);
    QFont::insertSubstitutions("MS Sans Serif", sans);
    QFont::insertSubstitutions("Courier New", mono);
    QFont::insertSubstitutions("Courier", mono);
}
