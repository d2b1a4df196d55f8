/*
 * Reads the text form of menus into a tree and finds or changes items in it by id.
 * ParseMenuResource takes the text line by line; a LineReader per line splits it into words and
 * throws with the line number on a mistake, so a caller gets a complete resource or an exception.
 * The lookups and setters work on a finished tree, and a change to its item vectors can invalidate
 * the pointers they return.
 */
#include "toolkit/menu_tree.h"

#include <charconv>
#include <stdexcept>

namespace toolkit
{
namespace
{

// Searches depth first and returns the first match, so an item inside an earlier submenu wins over
// a later duplicate id at this level. Separators are passed over.
const MenuItem* FindIn(const std::vector<MenuItem>& items, long id)
{
    for (const MenuItem& item : items)
    {
        if (item.id == id && !item.separator)
            return &item;
        if (const MenuItem* found = FindIn(item.children, id))
            return found;
    }
    return nullptr;
}

// Cuts a menu resource line into its words; a quoted text is one word with its escapes resolved.
class LineReader
{
public:
    LineReader(std::string_view line, int lineNumber) : m_line(line), m_lineNumber(lineNumber) {}

    bool AtEnd()
    {
        SkipBlanks();
        // A # starts a comment only where a word would begin; inside a word it is an ordinary
        // character.
        return m_position >= m_line.size() || m_line[m_position] == '#';
    }

    std::string Word()
    {
        SkipBlanks();
        const size_t start = m_position;
        while (m_position < m_line.size() && m_line[m_position] != ' ' && m_line[m_position] != '\t')
            ++m_position;
        return std::string(m_line.substr(start, m_position - start));
    }

    bool NextIsQuote()
    {
        SkipBlanks();
        return m_position < m_line.size() && m_line[m_position] == '"';
    }

    std::string Quoted()
    {
        if (!NextIsQuote())
            Fail("a quoted text is missing");
        ++m_position;
        std::string text;
        while (m_position < m_line.size())
        {
            const char c = m_line[m_position++];
            if (c == '"')
                return text;
            if (c != '\\')
            {
                text += c;
                continue;
            }
            if (m_position >= m_line.size())
                break;
            const char escaped = m_line[m_position++];
            text += escaped == 't' ? '\t' : escaped;
        }
        Fail("the quoted text is not closed");
    }

    long Number()
    {
        const std::string word = Word();
        long value = 0;
        const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
        // The whole word must be the number: 12x stops at x and fails, as does a value too large
        // for long.
        if (word.empty() || result.ec != std::errc() || result.ptr != word.data() + word.size())
            Fail("'" + word + "' is not a number");
        return value;
    }

    void ExpectEnd()
    {
        if (!AtEnd())
            Fail("unexpected text after the statement");
    }

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw std::runtime_error("menu resource line " + std::to_string(m_lineNumber) + ": " + what);
    }

private:
    void SkipBlanks()
    {
        while (m_position < m_line.size() && (m_line[m_position] == ' ' || m_line[m_position] == '\t'))
            ++m_position;
    }

    std::string_view m_line;
    int m_lineNumber;
    size_t m_position = 0;
};

} // namespace

MenuItem* FindMenuItem(MenuTree& tree, long id)
{
    return const_cast<MenuItem*>(FindMenuItem(static_cast<const MenuTree&>(tree), id));
}

const MenuItem* FindMenuItem(const MenuTree& tree, long id)
{
    return id == 0 ? nullptr : FindIn(tree, id);
}

bool SetMenuItemEnabled(MenuTree& tree, long id, bool enabled)
{
    MenuItem* item = FindMenuItem(tree, id);
    if (item == nullptr)
        return false;
    item->enabled = enabled;
    return true;
}

bool SetMenuItemChecked(MenuTree& tree, long id, bool checked)
{
    MenuItem* item = FindMenuItem(tree, id);
    if (item == nullptr)
        return false;
    item->checked = checked;
    return true;
}

MenuResource ParseMenuResource(std::string_view text)
{
    MenuResource resource;
    // The chain of open menus; the last one receives the items read.
    std::vector<MenuItem> open;
    int lineNumber = 0;
    size_t start = 0;
    // The last line ends at text.size(), which makes start one larger and stops the loop. A text
    // ending in a newline gives one more empty line, which is skipped.
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        start = end + 1;
        ++lineNumber;

        LineReader reader(line, lineNumber);
        if (reader.AtEnd())
            continue;
        const std::string keyword = reader.Word();
        if (keyword == "menu")
        {
            MenuItem menu;
            menu.submenu = true;
            // The id is optional: menu "File" and menu 12 "File" are both read.
            if (!reader.NextIsQuote())
                menu.id = reader.Number();
            menu.text = reader.Quoted();
            reader.ExpectEnd();
            open.push_back(std::move(menu));
        }
        else if (keyword == "end")
        {
            reader.ExpectEnd();
            if (open.empty())
                reader.Fail("'end' without a menu");
            // Moved out before pop_back destroys it; what is then at the back is the parent. With
            // File and Recent open, the first 'end' puts Recent into File's children and the
            // second puts File into resource.menus.
            MenuItem menu = std::move(open.back());
            open.pop_back();
            (open.empty() ? resource.menus : open.back().children).push_back(std::move(menu));
        }
        else if (keyword == "item" || keyword == "separator")
        {
            if (open.empty())
                reader.Fail("'" + keyword + "' outside a menu");
            MenuItem item;
            if (keyword == "item")
            {
                item.id = reader.Number();
                item.text = reader.Quoted();
            }
            else
            {
                item.separator = true;
            }
            reader.ExpectEnd();
            open.back().children.push_back(std::move(item));
        }
        else if (keyword == "accelerator")
        {
            // Accelerators may stand inside or outside a menu, and their ids are not checked
            // against the items. The keys are one word, so they hold no blanks.
            Accelerator accelerator;
            accelerator.id = reader.Number();
            accelerator.keys = reader.Word();
            if (accelerator.keys.empty())
                reader.Fail("the keys of the accelerator are missing");
            reader.ExpectEnd();
            resource.accelerators.push_back(std::move(accelerator));
        }
        else
        {
            reader.Fail("unknown statement '" + keyword + "'");
        }
    }
    // Names the innermost open menu; no line number fits, as the text has ended.
    if (!open.empty())
        throw std::runtime_error("menu resource: the menu \"" + open.back().text + "\" is not closed");
    return resource;
}

} // namespace toolkit
