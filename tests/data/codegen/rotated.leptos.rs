<div class="board">
    <div class="tilted"></div>
</div>
