#include "Windows.h"
#include "Mainunit.h"

void CreateWindows() { MainThing = new TMainThing; }
void DestroyWindows()
{
    delete MainThing;
    MainThing = nullptr;
}
