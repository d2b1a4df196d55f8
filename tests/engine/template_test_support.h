#pragma once

#include "core/exceptions.h"
#include "engine/template_processor.h"

#include <gtest/gtest.h>
#include <string>

// The preprocessed text of a template with no path, without the engine-language layout.
inline std::string Preprocess(const std::string& text)
{
    CTemplate processor("/nonexistent/templates");
    std::string output;
    processor.PreprocessStream(text, "", output, 0);
    return output;
}

// The message of the CTemplateException that preprocessing the text raises, or a note that
// none was raised.
inline std::string PreprocessFailure(const std::string& text)
{
    try
    {
        Preprocess(text);
    }
    catch (const CTemplateException& failure)
    {
        return failure.what();
    }
    return "(no exception)";
}
