# The stand-in has no functions: the ZIRAD stand-in and the scripts only test whether a package
# of this name can be loaded, and take the branches for the mixed-model engine when it can.
NULL
