#pragma once

// The open-file dialog of the main window. It keeps the name of the file last accepted:
// that name is the window's chosen file.

#include <QString>

#include <optional>

class QWidget;

class TOpenDialog {
public:
    // The one filter: every file. ("*.*" would hide the files without a dot here.)
    static inline const QString kFilter = QStringLiteral("All Files (*)");

    const QString& FileName() const noexcept { return FFileName; }

    // Shows the dialog modally, opened on the file last accepted. True when the user
    // accepted a file, whose full path is then FileName; false when they cancelled, and
    // FileName is unchanged.
    bool Execute(QWidget* Parent);

    // Takes FileName as if the user had accepted it in the dialog: a file given on the
    // command line or dropped on the window.
    void Accept(const QString& FileName) { FFileName = FileName; }

    // Lets a test answer the next Execute before it is called, without a dialog on screen.
    static void AcceptNext(const QString& FileName) { FNextAnswer = TAnswer{true, FileName}; }
    static void CancelNext() { FNextAnswer = TAnswer{false, {}}; }

private:
    struct TAnswer {
        bool Accepted;
        QString FileName;
    };
    static inline std::optional<TAnswer> FNextAnswer;

    QString FFileName;
};
