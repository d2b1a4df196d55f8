#pragma once

// How engine scripts report back to the program, and the rewrite of the outlier file handed to
// TVX. A script reports by building a line that begins with "@" and a code into the text
// structure _result_ and giving the client directive "%SEND _result_"; the status-line handler
// acts on the code. Two forms exist: "@<code> id=<value>" (the procedure 'QXPMESSAGE') and
// "@<code> = '<text>'" (BuildSendCodeMessageScript).
//
// Texts that go into engine strings (codes, ids, status texts, paths) have their single quotes
// doubled, so a text with a quote arrives whole; plain texts come out unchanged.

#include <string>

// The definition of 'QXPMESSAGE' (parameters CODE and ID, both texts), which sends
// "@<CODE> id=<ID>" to the program. Run commands send it once at the start of an engine run.
std::string QxPMessageProcedure();

// "QXPMESSAGE CODE='<code>'; ID='<id>'". Checks nothing.
std::string BuildQxPMessageCallScript(const std::string& code, const std::string& id);

// Builds "@<code> = '<text>'" into _result_ and sends it. Throws CQXException "Invalid data"
// when the code or the text is empty.
std::string BuildSendCodeMessageScript(const std::string& code, const std::string& text);

// The definition of 'QXOUTLIERFILE': it reads an outlier file (rows of environment, plot number
// and trait name), sets the listed trait values missing in copies of the trait variates, and
// writes the units of the listed (environment, plot number) pairs to TVXFILENAME (by default the
// outlier file itself). A trait is set missing only for the pairs the file lists for it. Nothing
// happens when the outlier file does not exist.
std::string QxOutlierFileProcedure();

// The call of 'QXOUTLIERFILE' that rewrites the outlier file in place. The path is bare (forward
// slashes); the trait names are joined by "," and may be empty. Throws CQXException
// "Invalid data" when the path, the environment factor or the plot-number factor is empty.
std::string BuildOutlierFileScript(const std::string& outlierFilePath, const std::string& environmentFactor,
                                   const std::string& plotNumberFactor, const std::string& traitList);
