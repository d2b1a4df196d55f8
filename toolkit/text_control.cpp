#include "toolkit/text_control.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>

namespace toolkit
{

TextControl::TextControl(QWidget* parent) : m_edit(new QPlainTextEdit(parent))
{
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
}

TextControl::~TextControl()
{
    if (m_edit->parent() == nullptr)
        delete m_edit;
}

QWidget* TextControl::Widget() const
{
    return m_edit;
}

void TextControl::SetReadOnly(bool readOnly)
{
    m_edit->setReadOnly(readOnly);
}

bool TextControl::IsReadOnly() const
{
    return m_edit->isReadOnly();
}

void TextControl::SetFont(const QFont& font)
{
    m_edit->setFont(font);
}

std::string TextControl::Text() const
{
    return m_edit->toPlainText().toStdString();
}

void TextControl::SetText(const std::string& text)
{
    m_edit->setPlainText(QString::fromStdString(text));
}

void TextControl::AppendText(const std::string& text)
{
    QTextCursor cursor(m_edit->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QString::fromStdString(text));
    m_edit->verticalScrollBar()->setValue(m_edit->verticalScrollBar()->maximum());
}

void TextControl::Clear()
{
    m_edit->clear();
}

} // namespace toolkit
