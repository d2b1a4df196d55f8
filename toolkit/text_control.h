#pragma once

// The text control of the Output and Input windows: a scrolling text that the program appends
// to, read-only or editable, in a fixed-pitch font.

#include <string>

class QFont;
class QPlainTextEdit;
class QWidget;

namespace toolkit
{

class TextControl
{
public:
    explicit TextControl(QWidget* parent = nullptr);
    ~TextControl();

    TextControl(const TextControl&) = delete;
    TextControl& operator=(const TextControl&) = delete;

    QWidget* Widget() const;

    void SetReadOnly(bool readOnly);
    bool IsReadOnly() const;
    void SetFont(const QFont& font);

    std::string Text() const;
    void SetText(const std::string& text);
    // Appends at the end and scrolls there.
    void AppendText(const std::string& text);
    void Clear();

private:
    QPlainTextEdit* m_edit;
};

} // namespace toolkit
