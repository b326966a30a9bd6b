# Orrivane.ini read as the platform's profile reader reads it, while the game
# runs (the scenario writes its own file).
standin_scenario(NAME ini_model_cr_only_save)
