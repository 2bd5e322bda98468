# The Windows release zip (filled in below by the Windows build).
