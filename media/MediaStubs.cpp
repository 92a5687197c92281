// Temporary bodies so that everything links while the media layer is being written.
#include "LoadPicture.h"
#include "PictureBox.h"
#include "PlayWave.h"
#include "QtMessages.h"
#include "WaveDevice.h"
#include "WaveHeaderTemplate.h"
#include <QPainter>

std::string NewWavName;
// The empty braces set every member of the three entries to zero.
const TWaveHeader WaveHeaderTemplate[3] = {};
void WriteWaveHeader(const std::string &, int) { }
std::unique_ptr<TWaveDevice> CreateWaveDevice() { return nullptr; }
void SetWaveDeviceFactory(TWaveDeviceFactory) { }
bool ProbeWaveDevice() { return false; }
void PlayWave(const std::string &) { }
void StopAllSound() { }
void LoadPicture(TPictureBox &, const std::string &) { }

TPictureBox::TPictureBox(QWidget *parent) : QWidget(parent) { }
// QImage shares its data until one side writes, so this assignment copies no pixels.
void TPictureBox::SetPicture(const QImage &p) { picture_ = p; update(); }
void TPictureBox::ClearPicture() { picture_ = QImage(); update(); }
// Leaves the colour argument untouched, so a caller has to test the result before using it.
bool TPictureBox::PixelAt(int, int, QRgb &) const { return false; }
void TPictureBox::SetPixelAt(int, int, QRgb) { }
void TPictureBox::paintEvent(QPaintEvent *) { }

