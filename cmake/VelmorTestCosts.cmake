# The seconds each CTest entry took in a measured run, as pairs of entry
# and seconds (see velmor_test_cost in Velmor.cmake); empty until measured.
set(VELMOR_TEST_COSTS)
