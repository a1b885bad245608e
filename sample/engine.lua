-- Start-up settings of the sample installation.
engine_name = "Velmora Sample"
engine_mode = 3
