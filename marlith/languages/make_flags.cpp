// Draws the language list's flag pictures into the folder given as the only
// argument: "<Language>.bmp" for each shipped language and "DefaultFlag.bmp"
// for a language without one. Uncompressed BMP, 36 x 24 like every flag of
// the list; the pictures are drawn here, none is taken from elsewhere.
#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

namespace {

constexpr int kWidth = 36;
constexpr int kHeight = 24;

enum class Bands { Horizontal, Vertical };

struct Flag {
  const char* file;
  Bands bands;
  QColor first, middle, last;
  // Half the flag for the middle band (Spain's 1 : 2 : 1), else thirds.
  bool wide_middle;
};

QImage Draw(const Flag& flag) {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  QPainter p(&image);
  const int length = flag.bands == Bands::Horizontal ? kHeight : kWidth;
  // Equal thirds, or 1 : 2 : 1 when the middle band is the wide one.
  const int first_end = flag.wide_middle ? length / 4 : length / 3;
  const int middle_end = flag.wide_middle ? length - length / 4 : length - length / 3;
  auto band = [&](int from, int to, const QColor& colour) {
    if (flag.bands == Bands::Horizontal) {
      p.fillRect(0, from, kWidth, to - from, colour);
    } else {
      p.fillRect(from, 0, to - from, kHeight, colour);
    }
  };
  band(0, first_end, flag.first);
  band(first_end, middle_end, flag.middle);
  band(middle_end, length, flag.last);
  p.end();
  return image;
}

// A language without a flag of its own: a globe on a light field.
QImage Draw_Default() {
  QImage flag(kWidth, kHeight, QImage::Format_RGB32);
  flag.fill(QColor(0xec, 0xef, 0xf1));
  QPainter p(&flag);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x90, 0xa4, 0xae), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, 35, 23));
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(QColor(0x1e, 0x88, 0xe5));
  p.drawEllipse(QPointF(18, 12), 8.5, 8.5);
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(QPointF(18, 12), 3.5, 8.5);
  p.drawLine(QPointF(9.5, 12), QPointF(26.5, 12));
  p.end();
  return flag;
}

bool Save(const QImage& image, const QDir& out, const QString& name) {
  const QString file = out.filePath(name);
  if (!image.save(file, "BMP")) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-flags OUTPUT_FOLDER\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 1;
  }
  const Flag flags[] = {
      {"Deutsch.bmp", Bands::Horizontal, QColor(0x00, 0x00, 0x00), QColor(0xdd, 0x00, 0x00), QColor(0xff, 0xce, 0x00),
       false},
      {"Italiano.bmp", Bands::Vertical, QColor(0x00, 0x92, 0x46), QColor(0xff, 0xff, 0xff), QColor(0xce, 0x2b, 0x37),
       false},
      {"Fran\xC3\xA7" "ais.bmp", Bands::Vertical, QColor(0x00, 0x23, 0x95), QColor(0xff, 0xff, 0xff),
       QColor(0xed, 0x29, 0x39), false},
      {"Espa\xC3\xB1" "ol.bmp", Bands::Horizontal, QColor(0xaa, 0x15, 0x1b), QColor(0xf1, 0xbf, 0x00),
       QColor(0xaa, 0x15, 0x1b), true},
  };
  bool written = true;
  for (const Flag& flag : flags) written = Save(Draw(flag), out, QString::fromUtf8(flag.file)) && written;
  written = Save(Draw_Default(), out, QStringLiteral("DefaultFlag.bmp")) && written;
  return written ? 0 : 1;
}
