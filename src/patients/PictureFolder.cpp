/*
 * Keeps a saved patient's pictures in a folder of its own and names each new one so that it never
 * replaces a file already there. The constructor builds the path once. fileCount and fileName feed
 * nextFreeNumber, which gives claimNextName its starting number, and claimNextName creates the
 * empty file itself before writeImage or copyFile fill it. Each failing step sets *error when a
 * pointer is given and returns an empty name or false, and a claimed file whose writing fails is
 * removed again. The static readers judge a file's format by its bytes, never by its ".jpg" name.
 */
#include "PictureFolder.h"

#include "core/LoginContext.h"
#include "widgets/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

namespace {

// Adds a '/' so the root and "Lib/" join into one path. An empty root stays empty, which gives the
// relative path "Lib/<PatID>", and a root already ending in either separator is left as it is.
QString withSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder;
    return folder + u'/';
}

// Claiming and writing give up after this many taken names in a row; a folder that full of
// foreign files means something else is wrong.
constexpr int kMaxTries = 10000;

} // namespace

// m_path gets no trailing separator, so fileName adds one; for root "D:/Pics" and PatID 42 the
// path is "D:/Pics/Lib/42".
PictureFolder::PictureFolder(const QString &pictureRoot, qlonglong patId)
    : m_patId(patId),
      m_path(withSeparator(pictureRoot) + QStringLiteral("Lib/") + QString::number(patId))
{
}

PictureFolder PictureFolder::forPatient(qlonglong patId)
{
    return PictureFolder(LoginContext::instance().PictureRoot, patId);
}

int PictureFolder::fileCount() const
{
    if (!isValid())
        return 0;
    // Hidden and System widen the count to every plain file, so any file left in the folder raises
    // the starting number just as a picture does.
    return int(QDir(m_path).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

QString PictureFolder::fileName(int number) const
{
    return m_path + u'/' + QString::number(m_patId) + u'_' + QString::number(number)
           + QStringLiteral(".jpg");
}

int PictureFolder::nextFreeNumber(int from) const
{
    // The count includes files of any name, so it is only a starting point. With the files 42_1,
    // 42_2 and 42_5 the search starts at 4 and returns 4, and a larger from wins. This only looks;
    // claimNextName still has to take the name.
    int number = std::max(from, fileCount() + 1);
    while (QFileInfo::exists(fileName(number)))
        ++number;
    return number;
}

bool PictureFolder::create(QString *error) const
{
    if (!isValid()) {
        if (error)
            *error = QStringLiteral("The patient is not saved yet.");
        return false;
    }
    // mkpath also succeeds when the folder already exists, so calling create before every claim is
    // fine.
    if (QDir().mkpath(m_path))
        return true;
    if (error)
        *error = QStringLiteral("The folder %1 could not be created.")
                     .arg(QDir::toNativeSeparators(m_path));
    return false;
}

QString PictureFolder::claimNextName(int *number, QString *error) const
{
    if (!create(error))
        return {};
    int n = nextFreeNumber();
    for (int tries = 0; tries < kMaxTries; ++tries, ++n) {
        QFile file(fileName(n));
        // NewOnly makes the open fail when the file exists, so two writers racing for one number
        // cannot both get it; a taken name moves on to the next number.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            *number = n;
            return file.fileName();
        }
        // An open that failed on a name nobody holds means the folder refuses writing, and further
        // numbers would fail the same way.
        if (!file.exists())
            break; // not taken, so the folder cannot be written
    }
    // Reached after kMaxTries taken names or a refused write; *number is then left untouched.
    if (error)
        *error = QStringLiteral("No picture could be written in %1.")
                     .arg(QDir::toNativeSeparators(m_path));
    return {};
}

QString PictureFolder::writeImage(const QImage &image, const QByteArray &format,
                                  QString *error) const
{
    if (image.isNull()) {
        if (error)
            *error = QStringLiteral("There is no picture to write.");
        return {};
    }
    int number = 0;
    const QString name = claimNextName(&number, error);
    if (name.isEmpty())
        return {};
    // The claim has already created the file, empty; the writer opens it again and fills it in
    // format, whatever the ".jpg" name says.
    QImageWriter writer(name, format);
    if (!writer.write(image)) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(name), writer.errorString());
        // Removing the failed file frees its number for the next picture.
        QFile::remove(name);
        return {};
    }
    return name;
}

QString PictureFolder::copyFile(const QString &source, QString *error) const
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("%1 could not be read: %2")
                         .arg(QDir::toNativeSeparators(source), in.errorString());
        return {};
    }
    // The source is read whole before a name is claimed, so a source that cannot be read leaves no
    // empty file behind.
    const QByteArray bytes = in.readAll();
    int number = 0;
    const QString name = claimNextName(&number, error);
    if (name.isEmpty())
        return {};
    QFile out(name);
    // The freshly claimed file is empty, and a short write or a failed flush counts as a failure,
    // just like a failed open.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size()
        || !out.flush()) {
        if (error)
            *error = QStringLiteral("%1 could not be written: %2")
                         .arg(QDir::toNativeSeparators(name), out.errorString());
        // Closed before removal so the file is not held open while it is deleted.
        out.close();
        QFile::remove(name);
        return {};
    }
    return name;
}

bool PictureFolder::openInViewer(QString *error) const
{
    if (!isValid()) {
        if (error)
            *error = QStringLiteral("The patient is not saved yet.");
        return false;
    }
    const LoginContext &context = LoginContext::instance();
    if (context.ViewerProgram.isEmpty()) {
        if (error)
            *error = QStringLiteral("No picture viewer is set.");
        return false;
    }
    // Only the last level is made. With the root or Lib missing, mkdir fails without a message and
    // the viewer is still started on the path.
    if (!QFileInfo::exists(m_path))
        QDir().mkdir(m_path);
    // ViewerProgram is appended to AppFolder as it stands, so AppFolder has to end in a separator;
    // the folder is handed over in native form.
    return Prompts::instance().startProgram(context.AppFolder + context.ViewerProgram,
                                            {QDir::toNativeSeparators(m_path)}, error);
}

QImage PictureFolder::loadPicture(const QString &fileName, QString *error)
{
    QImageReader reader(fileName);
    // Without this the reader goes by the ".jpg" suffix and fails on a bitmap saved under that
    // name.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull() && error)
        *error = reader.errorString();
    return image;
}

QByteArray PictureFolder::formatOf(const QString &fileName)
{
    QImageReader reader(fileName);
    reader.setDecideFormatFromContent(true);
    // Empty when no image plugin recognises the content or the file cannot be opened.
    return reader.format();
}
