// The missing-trait file is written by the R import from the user's data: every line is read
// in bounded pieces and only a quoted name removes a trait.

#include "pipeline/current_project.h"
#include "pipeline/project.h"
#include "pipeline/sea_pipeline.h"
#include "runs/missing_trait_check.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string folder = "/tmp/mirelta-fuzz-missing-traits-" + std::to_string(::getpid());
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/missingtraits.txt";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return 0;
    if (size > 0)
        std::fwrite(data, 1, size, file);
    std::fclose(file);

    CProject* project = CreateCurrentProject(CProject::eSEA);
    project->SetOutputFolder(folder);
    project->GetSEAPipeline()->traits.Append("Yield", true);
    project->GetSEAPipeline()->traits.Append("Height", true);
    CheckMissingTraits(project);
    DeleteCurrentProject();
    std::filesystem::remove_all(folder);
    return 0;
}
