# Fails when the address service's signing constant KEY is in the program
# WITHOUT (a program that neither signs nor checks lookups). The same search
# must find it in WITH (one that checks them), or it would prove nothing.
file(STRINGS "${WITHOUT}" found REGEX "${KEY}")
if(found)
  message(FATAL_ERROR "${WITHOUT} carries the address-service signing constant")
endif()
file(STRINGS "${WITH}" found REGEX "${KEY}")
if(NOT found)
  message(FATAL_ERROR "the signing constant is not found in ${WITH} either: the search is broken")
endif()
message(STATUS "${WITHOUT} carries no signing constant")
