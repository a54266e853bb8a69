# Copies a package's browser script into the page, without its source-map comment: the map
# is not served.
file(READ ${IN} text)
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" text "${text}")
file(WRITE ${OUT} "${text}\n")
