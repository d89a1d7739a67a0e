{"name": "Korrin/Unlit", "source": "built-in"}
