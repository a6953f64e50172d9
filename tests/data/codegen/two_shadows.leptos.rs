<div class="raised"></div>
