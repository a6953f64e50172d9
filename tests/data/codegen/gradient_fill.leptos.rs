<div class="sky"></div>
