# The order of a program's first needed libraries, for a quicker start.
#
# Before main, the dynamic loader binds every symbol reference of every loaded
# library: some 35,000 for the launcher, most of them wxWidgets' and GTK's own.
# Each is looked for in the loaded libraries in search order (the program, the
# libraries it names in link order, then theirs), so a library found late in
# that order costs a look into each one before it, for every symbol it gives.
# Naming the libraries that give the most symbols first cut the launcher's time
# to main by about 4 ms (of 24) on Debian 12. The bindings stay as they were:
# libm comes before libc, as in the default order, as both give frexp and modf.
#
# The list is the libraries by the number of bindings they gave at one start
# (LD_DEBUG=bindings), down to about 100. A library not on this system is left
# out; it then takes its usual place, so the list changes the order only.
set(KV_LOOKUP_ORDER
  libwx_gtk3u_core-3.2.so.0 libepoxy.so.0 libwx_baseu-3.2.so.0 libm.so.6 libc.so.6
  libglib-2.0.so.0 libstdc++.so.6 libgtk-3.so.0 libgobject-2.0.so.0
  libwx_gtk3u_html-3.2.so.0 libgdk-3.so.0 libgio-2.0.so.0 libdbus-1.so.3
  libcairo.so.2 libX11.so.6 libLerc.so.4 libpango-1.0.so.0 libharfbuzz.so.0
  libatk-1.0.so.0 libpng16.so.16 libmount.so.1 libsystemd.so.0 libatspi.so.0
  libfreetype.so.6 libjpeg.so.62 libtommath.so.1 libtiff.so.6 libpixman-1.so.0
  libatk-bridge-2.0.so.0 libzstd.so.1)

# The link items that put the libraries of KV_LOOKUP_ORDER found here first in
# a program's needed libraries: give them ahead of its other dependencies.
function(kv_lookup_order_items out)
  set(paths)
  foreach(soname IN LISTS KV_LOOKUP_ORDER)
    string(MAKE_C_IDENTIFIER "KV_LOOKUP_${soname}" variable)
    find_library(${variable} NAMES ${soname})
    if(${variable})
      list(APPEND paths ${${variable}})
    endif()
  endforeach()
  set(${out} "-Wl,--push-state,--no-as-needed" ${paths} "-Wl,--pop-state" PARENT_SCOPE)
endfunction()
